// Frames of a headless run against golden pictures under tests/e2e/golden.
//
// A golden is a PNG of a whole composed frame, looked at by a person once when it was made. It is made
// or replaced only on purpose: run the end-to-end tests with PIM_UPDATE_GOLDENS=1 in the environment
//   PIM_UPDATE_GOLDENS=1 ctest --test-dir build -R e2e
// and then look at every changed picture (git status tests/e2e/golden) before committing it.
// A frame that does not match its golden is written to the artefact folder (build/tests/e2e/artefacts),
// with a picture of the differences when both are the same size.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless.h"

namespace e2e {

std::filesystem::path GoldenFolder();
std::filesystem::path ArtefactFolder();
bool UpdatingGoldens();

// Exact comparison of the frame with golden `name` (without ".png"). In update mode the first frame
// given a name becomes its golden (a success); later frames of that name are compared with it.
::testing::AssertionResult MatchesGolden(const platform::KeptFrame& frame, const std::string& name);

// The part x, y, w, h of a frame (clipped to it), so that a golden holds only the screen or box it
// checks and a change elsewhere in the frame does not touch it.
platform::KeptFrame Cropped(const platform::KeptFrame& frame, int x, int y, int w, int h);

// A fast 64-bit digest of a frame's pixels, for the frame log of the determinism check.
uint64_t FrameDigest(const platform::KeptFrame& frame);

}  // namespace e2e
