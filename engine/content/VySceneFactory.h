#pragma once
// The scene factory: which class a scene of the scene list is made of, from its name and from
// data/templates.cfg (a key equal to the scene name whose value names a class).
//
// Scene classes of the subsystems above the content (hidden-object scenes, mini-games, the
// strategy guide, the credits) are reached through a table of makers that those modules fill
// when they start (VyContentModule::sceneClasses). A class whose module is not built yet has no
// maker: its scene is made as a plain VyScene with a log line, so a game that names it still
// loads.
//
// The factory holds the templates configuration acquired while one content's scene list loads and
// releases it when it goes. Threads: the thread that builds the content; the class table is
// filled at engine start on the main thread and only read afterwards.

#include <map>
#include <memory>
#include <string>

class VyConfiguration;
class VyContent;
class VyScene;

// The makers of scene classes by class name. A maker returns a new, not yet loaded scene owned
// by the content given.
class VySceneClassTable {
public:
    using Maker = std::unique_ptr<VyScene> (*)(VyContent &content);

    // Class names the factory chooses.
    static constexpr const char *kStrategyGuide = "VySceneStrategyGuide";
    static constexpr const char *kCredits = "ZSceneCredits";
    static constexpr const char *kMatch3 = "NSMatch3::ZMatch3";
    static constexpr const char *kScenesMatch3 = "VyScenesMatch3";
    static constexpr const char *kZuma = "VySceneZuma";
    static constexpr const char *kBubbleShooter = "VySceneBubbleShooter";
    static constexpr const char *kUntangle = "VySceneUntangle";
    static constexpr const char *kHo = "VySceneHo";
    static constexpr const char *kIho = "VySceneIho";

    void set(const char *className, Maker maker) { m_makers[className] = maker; }
    Maker find(const char *className) const;

private:
    std::map<std::string, Maker> m_makers;
};

class VySceneFactory {
public:
    // Acquires data/templates.cfg through the content's engine (none without an engine).
    VySceneFactory(VyContent &content, const VySceneClassTable *classes);
    VySceneFactory(const VySceneFactory &) = delete;
    VySceneFactory &operator=(const VySceneFactory &) = delete;
    ~VySceneFactory();

    // The class a scene of that name is made of: one of the names of VySceneClassTable, "VyScene"
    // for a plain scene, or null when the templates name a class the factory does not know (the
    // scene is then not created).
    const char *classOf(const char *sceneName) const;
    // Whether a scene name is word itself or begins with prefix ("ho" or "ho_...").
    static bool isNameOrPrefixed(const char *name, const char *word, const char *prefix);
    // The unloaded scene object of the right class, or null.
    std::unique_ptr<VyScene> createScene(const char *sceneName);

private:
    VyContent &m_content;
    const VySceneClassTable *m_classes;  // observed, may be null
    VyConfiguration *m_templates = nullptr;
};
