namespace zq {
int version() { return 1; }
} // namespace zq
