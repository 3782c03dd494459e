// Leak-checker defaults, compiled into the executables of a sanitizer build
// (tests and tools) that run the OCCT kernel.
//
// OCCT's STEP reader fills its tables of settings once per process and never
// frees them. OCCT is built without frame pointers, so the recorded stack of
// such a block ends in OCCT's allocator: leaks of blocks that OCCT allocated
// for itself are left out. Objects of this project are allocated with `new`
// and are still checked, together with the OCCT data they own.
//
// A model read that was stopped in process (vekgeom reads so) leaves what the STEP reader had
// allocated with `new` for itself: that too is the reader's own, and ends with the process.
//
// Mesa's OSMesa (vekgeom render) keeps the framebuffer it makes for a picture in a list of
// its own for the rest of the process; it too is built without frame pointers.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:Standard_MMgrRaw::Allocate\n"
         "leak:Standard_MMgrRaw::Reallocate\n"
         "leak:IFSelect_Editor::IFSelect_Editor\n"
         // The STEP writer drops the coordinates of every direction it converts.
         "leak:GeomToStep_MakeDirection\n"
         "leak:libTKXSBase.so\n"
         "leak:libTKSTEP\n"
         // OCAF's table of presentation drivers, made once when the STEP reader's document is set up.
         "leak:TPrsStd_DriverTable::Get\n"
         "leak:libOSMesa.so\n";
}

// The list of suppressions used would otherwise end every run's error output.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
