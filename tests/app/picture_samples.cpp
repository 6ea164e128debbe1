// The sample image makers of the platform tests, built into this test program too.
#include "platform/picture_samples.cpp"
