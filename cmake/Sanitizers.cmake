if(KEYSMITH_SANITIZE)
  list(JOIN KEYSMITH_SANITIZE "," _san)
  # C++ only: the few C files are generated tables, and a C compiler of another make (gcc beside
  # clang++) would pull in a second sanitizer runtime.
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-fsanitize=${_san};-fno-omit-frame-pointer;-fno-sanitize-recover=all;-g>")
  add_link_options(-fsanitize=${_san})
endif()
