# nlohmann-json is header-only; Debian installs it under /usr/include. A cross
# build must not see the rest of /usr/include, so the one folder is offered
# through a private include directory.
find_path(VELDRANE_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VELDRANE_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${VELDRANE_JSON_INCLUDE})
file(CREATE_LINK ${VELDRANE_JSON_DIR}/nlohmann ${VELDRANE_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${VELDRANE_JSON_INCLUDE})

if(VELDRANE_TESTS)
  if(CMAKE_CROSSCOMPILING)
    # GoogleTest from Debian's source package, built with the cross compiler.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Newer GoogleTest releases name their targets GTest::... themselves.
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()
