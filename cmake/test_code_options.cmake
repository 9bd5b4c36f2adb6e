# Test code is compiled without optimization in every build type: each test
# runs once, and optimizing gtest-heavy batches costs more than running them
# (a test batch compiles in about half the time at -O0 as at -O3). The code
# under test, in the libraries, keeps the build type's flags.
if(NOT MSVC)
  add_compile_options(-O0)
endif()
