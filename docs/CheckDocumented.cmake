# Runs doxygen with WARN_IF_UNDOCUMENTED over the public headers (HEADERS,
# relative to ROOT) and fails on any warning in them. Each header must also
# carry a \file comment: without one doxygen neither documents nor checks its
# free functions, typedefs and enums.
file(REMOVE ${LOG})
get_filename_component(_out ${LOG} DIRECTORY)
file(MAKE_DIRECTORY ${_out})
execute_process(COMMAND ${DOXYGEN} ${DOXYFILE} RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "doxygen failed (${rc}):\n${out}${err}")
endif()

set(failures "")
foreach(header IN LISTS HEADERS)
  file(STRINGS ${ROOT}/${header} marks REGEX "[\\\\@]file")
  if(NOT marks)
    string(APPEND failures "${ROOT}/${header}:1: no \\file comment\n")
  endif()
endforeach()

file(STRINGS ${LOG} lines)
string(LENGTH "${ROOT}/" n)
foreach(line IN LISTS lines)
  string(SUBSTRING "${line}" 0 ${n} head)
  if(head STREQUAL "${ROOT}/" AND line MATCHES ":[0-9]+: warning:")
    string(APPEND failures "${line}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Undocumented or badly documented public API:\n${failures}")
endif()
list(LENGTH HEADERS count)
message(STATUS "All ${count} public headers documented")
