#pragma once
// The scene factory: which kind a scene of the scene list is, from data/templates.cfg (a key equal
// to the scene name whose value names a class) and from the scene kinds the modules registered
// (VySceneKindRegistry), and the unloaded scene of that kind.
//
// A kind without a maker is made as a plain VyScene (with a log line when it names another class,
// which no module of the program makes).
// A templates class no module registered is refused.
//
// The factory holds the templates configuration acquired while one content's scene list loads and
// releases it when it goes. Threads: the thread that builds the content; the registry is filled at
// engine start on the main thread and only read afterwards.

#include "engine/content/scene/VySceneKindRegistry.h"

#include <memory>

class VyConfiguration;
class VyContent;
class VyScene;

class VySceneFactory {
public:
    // Acquires data/templates.cfg through the content's engine (none without an engine). kinds is
    // observed and may be null (every scene is then plain).
    VySceneFactory(VyContent &content, const VySceneKindRegistry *kinds);
    VySceneFactory(const VySceneFactory &) = delete;
    VySceneFactory &operator=(const VySceneFactory &) = delete;
    ~VySceneFactory();

    // The kind a scene of that name is made as: the class the templates name for it, else the kind
    // registered for its name; VySceneKind::plain() when none is. Null when the templates name a
    // class no module registered (refused).
    const VySceneKind *kindOf(const char *sceneName) const;
    // The unloaded scene of its kind, or null (refused, with a log line).
    std::unique_ptr<VyScene> createScene(const char *sceneName);
    // The same for a kind already found.
    std::unique_ptr<VyScene> make(const VySceneKind &kind, const char *sceneName);

private:
    // The class data/templates.cfg names for the scene, or null.
    const char *templatesClass(const char *sceneName) const;

    VyContent &m_content;
    const VySceneKindRegistry *m_kinds;  // observed, may be null
    VyConfiguration *m_templates = nullptr;
};
