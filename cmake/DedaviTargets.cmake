# One static library per core subsystem, made of every .cpp in src/<name>/.
# A subsystem without sources yet is an interface library, so dependants link it all the same.
function(dedavi_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  set(target dedavi_${name})
  set(deps)
  foreach(dep ${ARGN})
    list(APPEND deps dedavi_${dep})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${deps})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${deps})
  endif()
endfunction()

# One GoogleTest executable per folder of tests/, linked with the subsystem of the same name.
# Tests find the staged program folder through DEDAVI_HOME and their fixtures through DEDAVI_TEST_DATA.
function(dedavi_tests sub)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${sub}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${sub})
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(TARGET dedavi_${sub})
    target_link_libraries(${target} PRIVATE dedavi_${sub})
  else()
    target_link_libraries(${target} PRIVATE dedavi_icd)
  endif()
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    DEDAVI_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/${sub}/data"
    DEDAVI_PROGRAM_DIR="${DEDAVI_PROGRAM_DIR}"
    DEDAVI_CLI="$<TARGET_FILE:dedavic>")
  add_dependencies(${target} stage_program_folder dedavic)
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "DEDAVI_HOME=${DEDAVI_PROGRAM_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
