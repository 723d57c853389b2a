#ifndef ZELQUENT_TEST_DATA_REGTESTKEYS_H
#define ZELQUENT_TEST_DATA_REGTESTKEYS_H

// TEST USE ONLY. Secret keys (32 bytes, hex) of the alert and spork keys that the test
// and regression-test networks share, so tests can sign alerts and sporks. Anyone with
// this tree can sign for those networks; never reuse these keys on the main network.

static const char* const REGTEST_ALERT_SECRET = "8de36d481867db1656b0c83f1ff391733d3d411dfed298bb33d1a1d369c2db3d";
static const char* const REGTEST_SPORK_SECRET = "b12cc7eef083b5db5ec55d34ca95ca17f8372b025f7972ef7feb7e757720f79c";
static const char* const REGTEST_SPORK_OLD_SECRET = "9642e00ed13bcbc2df82ab19a6cda2b4221bb540dfb443f355a6f270698813f2";

// TEST USE ONLY. Secret keys (32 bytes, hex) that test chains mine to and spend from, so
// that test blocks and their signatures come out the same on every run.
static const char* const REGTEST_COIN_SECRETS[] = {
    "43555f2a6ae32b75e9f3f5f8b3066ea3c4d61133c3883bf64db25549d89ae95e",
    "503f8866d172f1fe7b7341ad09f47d9309568c87e0b9be7dd5bc843f42698ee8",
    "4b635466687961ee06ebeb23919cb2d301fa855edc8ee1b3ea89a0663075caa3",
    "c7f1b47379427e697094afcaa6b2625f622ac680cdd03d976c88b42a40967114",
};

#endif // ZELQUENT_TEST_DATA_REGTESTKEYS_H
