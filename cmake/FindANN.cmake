# FindANN
# -------
# Finds ANN, the library for approximate nearest neighbour searching
# (Debian's libann-dev), which ships neither a CMake package nor a pkg-config
# file.
#
# Imported target:
#   ANN::ANN        the library, with its include folder as a system include
#
# Result variables:
#   ANN_FOUND       true when both the header and the library were found
#   ANN_INCLUDE_DIR folder that holds ANN/ANN.h
#   ANN_LIBRARY     the library file
#   ANN_VERSION     the version from ANN/ANN.h (#define ANNversion)

find_path(ANN_INCLUDE_DIR NAMES ANN/ANN.h)
find_library(ANN_LIBRARY NAMES ANN ann)
mark_as_advanced(ANN_INCLUDE_DIR ANN_LIBRARY)

if(ANN_INCLUDE_DIR AND EXISTS ${ANN_INCLUDE_DIR}/ANN/ANN.h)
  file(STRINGS ${ANN_INCLUDE_DIR}/ANN/ANN.h _ann_version_line
    REGEX "^#define[ \t]+ANNversion[ \t]+\"[0-9.]+\"")
  if(_ann_version_line MATCHES "\"([0-9.]+)")
    set(ANN_VERSION ${CMAKE_MATCH_1})
  endif()
  unset(_ann_version_line)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(ANN
  REQUIRED_VARS ANN_LIBRARY ANN_INCLUDE_DIR
  VERSION_VAR ANN_VERSION)

if(ANN_FOUND AND NOT TARGET ANN::ANN)
  add_library(ANN::ANN UNKNOWN IMPORTED)
  set_target_properties(ANN::ANN PROPERTIES
    IMPORTED_LOCATION ${ANN_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ANN_INCLUDE_DIR}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${ANN_INCLUDE_DIR})
endif()
