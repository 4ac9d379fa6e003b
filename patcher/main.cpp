// The installer-patcher; it upgrades an installed copy of the game with this build's engine.
int main() { return 0; }
