// Owns the precompiled headers that every test binary reuses.
int main() { return 0; }
