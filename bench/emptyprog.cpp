// The yardstick of karvo's start-up: a C++ program that does nothing, linked
// with the C++ runtime library as an ordinary C++ program is.
int main() { return 0; }
