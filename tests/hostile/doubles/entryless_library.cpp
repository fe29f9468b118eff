// A shared object that loads but exports none of the entries the controls
// bind, standing in for a wrong or outdated library under the right name.
extern "C" __attribute__((visibility("default"))) int eqchartsUnrelatedEntry() { return 0; }
