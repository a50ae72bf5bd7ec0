# The Ramulus library is assembled from modules, one object library per
# folder below Ramulus/. Each folder's CMakeLists.txt declares its module: the
# sources and the modules and libraries it needs. The shared library links
# every module; tests and benchmarks link just the modules they exercise
# (and, through ramulus_link_modules, what those need), so they can reach the
# internal classes the shared library does not export.

# ramulus_add_module(<folder>
#                    [SOURCES <file>...]
#                    [DEPENDS <module target>...]
#                    [LIBRARIES <target>...]
#                    [PRIVATE_LIBRARIES <target>...])
#
# Declares the module of Ramulus/<folder> as the target ramulus_<name>
# (<folder> in lower case, "/" as "_": Utilities/IpFunc is
# ramulus_utilities_ipfunc). SOURCES are the folder's .cpp files; every .cpp
# in the folder must be listed, so that the list stays the truth. A module
# without sources (headers only) is an interface target. DEPENDS names the
# modules whose headers this module's headers or sources include; LIBRARIES
# the outside libraries its headers need, PRIVATE_LIBRARIES those only its
# sources need.
function(ramulus_add_module folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS;LIBRARIES;PRIVATE_LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ramulus_add_module(${folder}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  string(REPLACE "/" "_" name "${folder}")
  string(TOLOWER "${name}" name)
  set(target ramulus_${name})

  ramulus_check_sources_listed(${target} "${arg_SOURCES}")
  foreach(dep IN LISTS arg_DEPENDS)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${target} depends on ${dep}, which is not declared (yet): "
        "declare the modules in Ramulus/CMakeLists.txt after the ones they depend on")
    endif()
  endforeach()

  if(arg_SOURCES)
    add_library(${target} OBJECT ${arg_SOURCES})
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${RAMULUS_INCLUDE_ROOT}>
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_compile_definitions(${target} PRIVATE RAMULUS_BUILDING)
    target_compile_options(${target} PRIVATE ${RAMULUS_WARNINGS})
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PUBLIC ${arg_DEPENDS} ${arg_LIBRARIES} PRIVATE ${arg_PRIVATE_LIBRARIES})
  else()
    if(arg_PRIVATE_LIBRARIES)
      message(FATAL_ERROR "${target} has no sources, so no private libraries")
    endif()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE
      $<BUILD_INTERFACE:${RAMULUS_INCLUDE_ROOT}>
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${target} INTERFACE ${arg_DEPENDS} ${arg_LIBRARIES})
  endif()
  set_target_properties(${target} PROPERTIES RAMULUS_MODULE_DEPENDS "${arg_DEPENDS}")
  set_property(GLOBAL APPEND PROPERTY RAMULUS_MODULE_TARGETS ${target})
endfunction()

# ramulus_check_sources_listed(<target> <sources>)
#
# Fails the configuration when a .cpp file of the current folder is missing
# from <sources> (or a listed one does not exist): a new file must be added to
# its target's list, not compiled by accident or left out in silence.
function(ramulus_check_sources_listed target sources)
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST sources)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${file} is not in the source list of ${target} "
        "(${CMAKE_CURRENT_LIST_FILE})")
    endif()
  endforeach()
  foreach(file IN LISTS sources)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "${target} lists ${file}, which is not in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endforeach()
endfunction()

# ramulus_module_closure(<out-var> <module target>...)
#
# The given modules and every module they depend on, directly or not, each
# once, a module after the modules it depends on.
function(ramulus_module_closure out)
  set(done "")
  set(order "")
  set(stack ${ARGN})
  # Depth-first: a module is appended once all its dependencies are.
  while(stack)
    list(GET stack -1 module)
    if(module IN_LIST done)
      list(POP_BACK stack)
      continue()
    endif()
    if(NOT TARGET ${module})
      message(FATAL_ERROR "${module} is not a Ramulus module")
    endif()
    get_target_property(deps ${module} RAMULUS_MODULE_DEPENDS)
    set(pending "")
    foreach(dep IN LISTS deps)
      if(NOT dep IN_LIST done)
        list(APPEND pending ${dep})
      endif()
    endforeach()
    if(pending)
      list(APPEND stack ${pending})
    else()
      list(POP_BACK stack)
      list(APPEND done ${module})
      list(APPEND order ${module})
    endif()
  endwhile()
  set(${out} ${order} PARENT_SCOPE)
endfunction()

# ramulus_link_modules(<target> <module target>...)
#
# Links the objects of the given modules and of every module they depend on
# into <target> (each once), with their include paths and libraries. For test
# programs and benchmarks that exercise a module's internal classes; callers
# of the public API link Ramulus::Ramulus instead.
function(ramulus_link_modules target)
  ramulus_module_closure(modules ${ARGN})
  # An object library linked directly adds its objects; one reached only
  # through another module would add its usage requirements alone.
  target_link_libraries(${target} PRIVATE ${modules})
endfunction()
