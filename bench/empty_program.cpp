// The floor of the road bench: a statically linked program that does nothing.
int main() {
  return 0;
}
