# ramulus_add_subdirectories(<folder>...)
#
# add_subdirectory for each <folder> (relative to the current folder), in the
# order given. Configure stops when a CMakeLists.txt below the current folder
# lies in none of them, so that a new folder is named here rather than left
# out in silence.
function(ramulus_add_subdirectories)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    get_filename_component(dir ${list} DIRECTORY)
    set(covered FALSE)
    foreach(folder IN LISTS ARGN)
      string(FIND "${dir}/" "${folder}/" position)
      if(position EQUAL 0)
        set(covered TRUE)
        break()
      endif()
    endforeach()
    if(NOT covered)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} has a CMakeLists.txt but is not added by "
        "${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
  foreach(folder IN LISTS ARGN)
    add_subdirectory(${folder})
  endforeach()
endfunction()
