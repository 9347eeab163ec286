# Shared build settings for the project's own targets.

if(LUMORA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(LUMORA_UBSAN)
    add_compile_options(-fsanitize=undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=undefined)
endif()

# Warnings as errors for our own code only (Qt headers are system headers).
function(lumora_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        -Wno-error=deprecated-declarations)
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER
        QT_NO_CAST_FROM_BYTEARRAY)
endfunction()

# Every tst_*.cpp in DIR becomes one Qt Test program registered with ctest.
# Tests find our executables and data through compile definitions.
function(lumora_add_tests dir)
    cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
    file(GLOB helper_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/common/*.cpp)
    foreach(src IN LISTS test_sources)
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src} ${helper_sources})
        lumora_target_defaults(${name})
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
        target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
        target_compile_definitions(${name} PRIVATE
            LUMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            LUMORA_BINARY_DIR="${CMAKE_BINARY_DIR}"
            $<$<TARGET_EXISTS:lumora-service>:LUMORA_SERVICE_EXE="$<TARGET_FILE:lumora-service>">
            $<$<TARGET_EXISTS:lumora>:LUMORA_APP_EXE="$<TARGET_FILE:lumora>">
            $<$<TARGET_EXISTS:lumora_testable>:LUMORA_TESTABLE_EXE="$<TARGET_FILE:lumora_testable>">)
        add_test(NAME ${name} COMMAND ${name})
        # HOME and the per-user XDG folders of the test itself (and what it starts without a
        # fixture) lie in the build tree, never in the developer's own.
        set(home ${CMAKE_BINARY_DIR}/test-home/${name})
        file(MAKE_DIRECTORY ${home}/home ${home}/config ${home}/data ${home}/cache ${home}/state ${home}/run)
        # A runtime folder of its own too (the owner's alone, as Qt and the sound client ask):
        # without one the sound client made a new folder under /tmp at every run.
        file(CHMOD ${home}/run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;HOME=${home}/home;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_STATE_HOME=${home}/state;XDG_RUNTIME_DIR=${home}/run"
            TIMEOUT 600 LABELS "${ARG_LABEL}")
    endforeach()
endfunction()

# In the libFuzzer build every library is instrumented for coverage.
if(LUMORA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,${LUMORA_FUZZ_SANITIZERS} -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=${LUMORA_FUZZ_SANITIZERS})
endif()
