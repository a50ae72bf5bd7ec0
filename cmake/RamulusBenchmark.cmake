# ramulus_add_benchmark(<name>
#                       SOURCES <file>...
#                       MODULES <module target>...
#                       [LIBRARIES <target>...]
#                       [TEST_SUPPORT])
#
# A benchmark program on the library's modules: built from SOURCES, with the
# project's warnings, linked with the objects of MODULES and of the modules
# they depend on (ramulus_link_modules, as the module tests are, so internal
# classes can be timed) and with LIBRARIES (benchmark::benchmark,
# ramulus_phantom, ...). TEST_SUPPORT adds the tests' folder to the include
# path, for the phantom set-up shared with the tests (#include "support/...").
include(RamulusModules)

function(ramulus_add_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TEST_SUPPORT" "" "SOURCES;MODULES;LIBRARIES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES OR NOT arg_MODULES)
    message(FATAL_ERROR "ramulus_add_benchmark(${name} SOURCES ... MODULES ... [LIBRARIES ...] [TEST_SUPPORT])")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_compile_options(${name} PRIVATE ${RAMULUS_WARNINGS})
  ramulus_link_modules(${name} ${arg_MODULES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  if(arg_TEST_SUPPORT)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
endfunction()
