# The libraries the talvenrode command uses, found once for the whole build: CLI11 and
# nlohmann-json are header-only (Debian libcli11-dev, nlohmann-json3-dev), zlib is
# linked (zlib1g-dev; libz-mingw-w64-dev for the Windows build).

# A cross build looks for its libraries only below CMAKE_FIND_ROOT_PATH, where the two
# header-only packages are not. Their headers fit every target, so it finds them on the
# build machine and takes a copy of just their own directories: putting all of
# /usr/include on the path would let the cross compiler pick up the build machine's
# C library headers.
if(CMAKE_CROSSCOMPILING)
  set(outside_root NO_CMAKE_FIND_ROOT_PATH)
endif()
find_package(CLI11 2.1 CONFIG REQUIRED ${outside_root})
find_package(nlohmann_json 3.10 CONFIG REQUIRED ${outside_root})
if(CMAKE_CROSSCOMPILING)
  set(header_only_dir ${PROJECT_BINARY_DIR}/header-only)
  foreach(package IN ITEMS "CLI11::CLI11;CLI/CLI.hpp" "nlohmann_json::nlohmann_json;nlohmann/json.hpp")
    list(GET package 0 target)
    list(GET package 1 header)
    get_target_property(include_dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    find_path(${target}_HEADERS ${header} PATHS ${include_dirs} NO_DEFAULT_PATH ${outside_root})
    if(NOT ${target}_HEADERS)
      message(FATAL_ERROR "${header} of ${target} not found in ${include_dirs}")
    endif()
    get_filename_component(header_dir ${header} DIRECTORY)
    file(COPY ${${target}_HEADERS}/${header_dir} DESTINATION ${header_only_dir})
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${header_only_dir})
  endforeach()
endif()

# Statically on Windows, so that the .exe needs no zlib1.dll beside it. The WebAssembly
# build has no zlib to find: it takes zlib's CRC-32, all it uses, from web/zlib.
if(EMSCRIPTEN)
  add_subdirectory(${PROJECT_SOURCE_DIR}/web/zlib ${PROJECT_BINARY_DIR}/web-zlib)
else()
  if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
  endif()
  find_package(ZLIB REQUIRED)
endif()
