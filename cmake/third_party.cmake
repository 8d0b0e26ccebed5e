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
if(TALVENRODE_VERIFY)
# MD5 and SHA-1 for the identities of dumps, from libgcrypt and the libgpg-error it needs
# (libgcrypt20-dev; libgcrypt-mingw-w64-dev for the Windows build, linked statically).
if(WIN32)
  set(gcrypt_names libgcrypt.a)
  set(gpg_error_names libgpg-error.a)
else()
  set(gcrypt_names gcrypt)
  set(gpg_error_names gpg-error)
endif()
find_path(GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
find_library(GCRYPT_LIBRARY NAMES ${gcrypt_names} REQUIRED)
find_library(GPG_ERROR_LIBRARY NAMES ${gpg_error_names} REQUIRED)
add_library(Gcrypt::Gcrypt UNKNOWN IMPORTED)
set_target_properties(Gcrypt::Gcrypt PROPERTIES
  IMPORTED_LOCATION ${GCRYPT_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${GCRYPT_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES ${GPG_ERROR_LIBRARY})
if(WIN32)
  # libgpg-error's Windows code calls the socket library.
  set_property(TARGET Gcrypt::Gcrypt APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32)
endif()

# expat reads the XML DAT files (libexpat1-dev). Debian packages none for mingw-w64; the
# Windows build compiles it from the sources of Debian's own source package, which
# TALVENRODE_EXPAT_SOURCE_DIR names and cmake/fetch-expat-source fetches.
if(WIN32)
  if(NOT EXISTS "${TALVENRODE_EXPAT_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "expat's sources are not in '${TALVENRODE_EXPAT_SOURCE_DIR}': run "
                        "cmake/fetch-expat-source build-expat-source first")
  endif()
  set(EXPAT_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
  set(EXPAT_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
  set(EXPAT_BUILD_TESTS OFF CACHE BOOL "" FORCE)
  set(EXPAT_BUILD_DOCS OFF CACHE BOOL "" FORCE)
  set(EXPAT_SHARED_LIBS OFF CACHE BOOL "" FORCE)
  # Debian's patches to this version test XML_DTD as a number, which expat's CMake build
  # defines empty: it is defined as 1 here instead.
  set(EXPAT_DTD OFF CACHE BOOL "" FORCE)
  set(EXPAT_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TALVENRODE_EXPAT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/expat EXCLUDE_FROM_ALL)
  target_compile_definitions(expat PRIVATE XML_DTD=1)
  add_library(EXPAT::EXPAT ALIAS expat)
else()
  find_package(EXPAT REQUIRED)
endif()
endif()
