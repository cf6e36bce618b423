#pragma once
// The parts of a content package as the natives bound into its scripts find them. A native is
// handed only the script that calls it; when that script's content is a content package, this is
// how the native reaches the package's scene stack, saves and system set-up without knowing the
// package itself (VyContent implements it).
//
// Nothing is owned here. Threads: those of the content the parts belong to (see VyContent.h).

class VyContentSaves;
class VyContentSystem;
class VySceneScript;
class VySceneStack;

class VyContentParts {
public:
    // The parts of the content package a script runs in, or null (its content is no package).
    static VyContentParts *of(VySceneScript &script);

    virtual VySceneStack &stack() = 0;
    virtual VyContentSaves &saves() = 0;
    virtual VyContentSystem &system() = 0;

protected:
    ~VyContentParts() = default;
};
