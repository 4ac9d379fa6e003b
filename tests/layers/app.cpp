void RunScriptLine();
extern int gScriptLines;

int RunApp() {
  RunScriptLine();
  return gScriptLines;
}
