#pragma once
// Reads the records of one scene file into its scene: elements with their pictures, videos,
// skeletons and properties, groups, keyframe tracks, hotspots and custom properties; an include
// ('L') loads through the scene's virtual load, which keeps the chain of files being read.
//
// Made by the scene for one file (VyScene::load; tools and tests hand it a stream of their own)
// and gone after it; the scene is observed and filled through its pools. Threads: the scene's
// (the content loader thread while the content builds).

class VyScene;
class VySceneImage;
class ZSceneElement;
class ZSceneLoader;

class VySceneRecordReader {
public:
    explicit VySceneRecordReader(VyScene &scene) : m_scene(scene) {}
    VySceneRecordReader(const VySceneRecordReader &) = delete;
    VySceneRecordReader &operator=(const VySceneRecordReader &) = delete;

    // Reads the stream into the scene; folder is the folder of the file it comes from (interned).
    void read(ZSceneLoader &loader, const char *folder);

private:
    // What an 'O' record does after creating the element: its index, its video, its skeleton and
    // material (read binds its "$" variable, with the others of its file).
    void bindElement(ZSceneElement &element, const char *currentFolder);
    // The picture of an 'I' record: the plain image that the sprite-sheet records set, or null (an
    // animated image, or a path outside the game folder).
    VySceneImage *bindImage(ZSceneElement &element, const char *currentFolder, const char *file);
    void bindVideo(ZSceneElement &element, const char *currentFolder);

    VyScene &m_scene;
};
