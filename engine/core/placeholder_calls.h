// Calls that reach functions whose modules are not built yet. Those functions record their calls
// here and take their results from here, so the tests of their callers can see what was called, in
// which order, and steer the answers. The log is off unless a test starts it: the running engine
// keeps nothing.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Clears the log and every scripted result and starts recording.
void StartPlaceholderLog();
void StopPlaceholderLog();
// The calls recorded so far, each as its name followed by its arguments ("HandleLeftClick 160,0").
std::vector<std::string> PlaceholderCalls();

// Makes every later call of `name` answer what `result` returns (the function may also change
// engine state, as the real one would). Only while the log runs.
void SetPlaceholderResult(const std::string& name, std::function<int()> result);

// Records one call of `name` and returns its scripted result, or `fallback` when none is set.
int PlaceholderCall(std::string_view name, int fallback, std::string_view arguments = {});
