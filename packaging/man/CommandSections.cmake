# cmake -DKEYSMITHCTL=... -DOUTPUT=... -P CommandSections.cmake
# Writes a help2man include file with one subsection per keysmithctl command, made from the
# program's own `keysmithctl --help` and `keysmithctl COMMAND --help`, so the man page lists every
# command and option the program has and nothing it does not.
execute_process(COMMAND ${KEYSMITHCTL} --help OUTPUT_VARIABLE usage RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${KEYSMITHCTL} --help failed (${rc})")
endif()
string(REGEX MATCH "\nCommands:\n(.*)" commands_block "${usage}")
string(REGEX REPLACE "\n\n.*" "" commands_block "${CMAKE_MATCH_1}")
string(REPLACE "\n" ";" lines "${commands_block}")

# Text as roff: backslashes doubled, and a line starting with a dot or quote made literal.
function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(page "[COMMANDS]\n")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^  ([a-z][a-z0-9-]*) ")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  execute_process(COMMAND ${KEYSMITHCTL} ${name} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${KEYSMITHCTL} ${name} --help failed (${rc})")
  endif()
  # "usage: keysmithctl NAME SYNOPSIS\n\nSUMMARY\n\nDETAILS"
  string(REGEX REPLACE "^usage: keysmithctl ([^\n]*)\n+" "" body "${help}")
  set(synopsis "${CMAKE_MATCH_1}")
  string(STRIP "${body}" body)
  roff_escape("${synopsis}" synopsis)
  roff_escape("${body}" body)
  string(APPEND page ".SS \"${synopsis}\"\n.nf\n${body}\n.fi\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no commands found in the output of ${KEYSMITHCTL} --help")
endif()
file(WRITE ${OUTPUT} "${page}")
