// A core file that declares a function of script for itself instead of including its header: the
// program links it all the same, as it links every library.
void RunScriptLine();

int CoreRunsScript() {
  RunScriptLine();
  return 0;
}
