# ramulus_public_headers(<out-var> <root> <umbrella>...)
#
# The headers a caller reaches from the umbrella headers: every quoted
# #include followed from them, resolved against <root> (the library's include
# root) or the including header's folder. Paths are relative to <root>. Only
# these are installed, so the installed package holds exactly the public API
# and what it needs to compile; the library's internal headers stay behind.
function(ramulus_public_headers out root)
  set(pending ${ARGN})
  set(found "")
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST found)
      continue()
    endif()
    list(APPEND found ${header})
    get_filename_component(folder ${header} DIRECTORY)
    file(STRINGS ${root}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(EXISTS ${root}/${included})
        list(APPEND pending ${included})
      elseif(folder AND EXISTS ${root}/${folder}/${included})
        file(RELATIVE_PATH relative ${root} ${root}/${folder}/${included})
        list(APPEND pending ${relative})
      elseif(NOT EXISTS ${PROJECT_SOURCE_DIR}/${included})
        message(FATAL_ERROR "${header} includes \"${included}\", which is not in ${root}")
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
