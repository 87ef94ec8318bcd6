namespace zq { int version() { return 1; } }
