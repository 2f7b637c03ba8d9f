// The main function of the tests that run on each kernel of the analysis:
// --kernel=NAME makes that kernel the current one before any test begins;
// without it, the tests run on the build's first kernel, as the programs do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "analysis/kernel.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  constexpr const char* kOption = "--kernel=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kOption, std::strlen(kOption)) != 0) continue;
    const char* name = argv[i] + std::strlen(kOption);
    const AnalysisKernel* kernel = FindKernel(name);
    if (kernel == nullptr) {
      std::fprintf(stderr, "this build has no kernel named %s\n", name);
      return 2;
    }
    UseKernel(*kernel);
  }
  return RUN_ALL_TESTS();
}
