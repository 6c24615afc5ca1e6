# Shared build settings and the helper that makes one library per subsystem folder.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(QUENDLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUENDLE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(QUENDLE_FUZZ)
  # Every library gets coverage instrumentation; only the fuzz targets link the fuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The data tree the game runs on: QUENDLE_ROOT points here.
set(QUENDLE_DATA_ROOT ${CMAKE_BINARY_DIR}/root CACHE INTERNAL "")

# quendle_subsystem(name DEPS a b c ...): a static library from every source under src/<name>,
# with src/ on the include path so headers are named "core/sys.h", "objects/obj.h".
function(quendle_subsystem name)
  cmake_parse_arguments(Q "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(quendle_${name} STATIC ${srcs})
  target_include_directories(quendle_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(d ${Q_DEPS})
    target_link_libraries(quendle_${name} PUBLIC quendle_${d})
  endforeach()
  target_link_libraries(quendle_${name} PUBLIC ${Q_LIBS} Threads::Threads)
endfunction()
