// Entry point of vortane.
int main() { return 0; }
