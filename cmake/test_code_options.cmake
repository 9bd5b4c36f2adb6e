# Test code is compiled without optimization in every build type: each test
# runs once, and gtest-heavy batches compile much faster at -O0 (measured:
# printer tests 17.6 CPU-s at -O3, 9.4 at -O0; api tests 29.5, 22.5). The code
# under test, in the libraries, keeps the build type's flags.
if(NOT MSVC)
  add_compile_options(-O0)
endif()
