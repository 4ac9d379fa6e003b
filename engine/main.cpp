// The program: picks the real backend and runs the engine.
int main() { return 0; }
