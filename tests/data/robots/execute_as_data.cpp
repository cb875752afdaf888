// Exports execute as a variable: calling it jumps into data.
extern "C" {
__attribute__((visibility("default"))) unsigned char execute[16] = {0xff, 0xff, 0xff, 0xff};
}
