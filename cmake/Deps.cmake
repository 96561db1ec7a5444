# Third-party libraries. Only engine/ links the ones that carry platform headers (SDL, GL, Bullet,
# Recast, curl, OpenSSL, libzip, zlib, SQLite, FreeType, ImGui); glm, fmt and nlohmann-json are
# plain value libraries the game code may use.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
if(GAME_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(GAME_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)

pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(EPOXY IMPORTED_TARGET epoxy)
pkg_check_modules(BULLET IMPORTED_TARGET bullet)
pkg_check_modules(FREETYPE IMPORTED_TARGET freetype2)
pkg_check_modules(STB IMPORTED_TARGET stb)

# Recast/Detour ship neither a CMake package nor a .pc file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation recast)
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${lib}_LIBRARY ${lib})
endforeach()
if(RECAST_INCLUDE_DIR AND RECAST_Recast_LIBRARY)
  add_library(recast_all INTERFACE)
  target_include_directories(recast_all INTERFACE ${RECAST_INCLUDE_DIR})
  target_link_libraries(recast_all INTERFACE ${RECAST_DetourCrowd_LIBRARY} ${RECAST_DetourTileCache_LIBRARY}
    ${RECAST_Detour_LIBRARY} ${RECAST_Recast_LIBRARY})
endif()
