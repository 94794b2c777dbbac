if(KEYSMITH_SANITIZE)
  list(JOIN KEYSMITH_SANITIZE "," _san)
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all -g)
  add_link_options(-fsanitize=${_san})
endif()
if(KEYSMITH_FUZZ)
  # Coverage instrumentation for the library too, so libFuzzer sees inside the parsers.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
