#pragma once
// The scene-level built-ins: navigation and task states, game flow and contents, sounds, music
// and videos. Installed with the element built-ins by VyElementBuiltinsModule. Every handler
// follows the built-in conventions: a parameter of the wrong type makes it do nothing (or a script
// error where one is named), and every element read as a parameter is marked for the save.
//
// Navigation and task states (VyNavigationBuiltins.cpp):
//   goto s|e|name [content] [force]  a main-scene switch; an element leads through its
//                                    "goto_scene" property, its portal or its hidden-object
//                                    scene; with a content name that content loads at once and
//                                    the switch ends in the content change
//   goto_clean s|name [content]      replays a scene and its direct children from their loaded
//                                    state ("#singleplay" 1), then switches to it; the reset runs
//                                    at the end of the tick, never inside the script that asked
//   open s|name|e, open_transparent  opens a popup (an element: its zoom zone, or the scene of
//                                    its name)
//   close [s]                        closes the popup (none: the top of the upper stack)
//   disable, enable, complete [t] [e]
//                                    a task's state (none: the current task; e: its sub-task)
//   tmp_disable_all_tasks s, tmp_disable_all_actions s, enable_tmp_disabled_tasks s,
//   enable_tmp_disabled_actions s    disable the enabled tasks (actions) of a scene for a while
//   task_add t e|group|array         sub-tasks of a task for elements
//
// Game flow and contents (VyGameFlowBuiltins.cpp):
//   quit                             ends the game at the end of the frame (a restart asked for
//                                    before is called off)
//   restart [s]                      restarts the game, opening s first (none: the start-up scene)
//   open_link key                    opens the links.cfg link of the key (web, mail, a game document);
//                                    without one, the default page (VY_DEFAULT_LINK) with a message
//   survey                           opens links.cfg "survey_link"
//   change_content name, push_content name, pop_content
//                                    switch contents (loaded on the loader thread)
//   generate_content name original [scene names]
//                                    a content made of scenes of another
//   screenshoot [naming]             a PNG of the frame being drawn, in the extras folder
//                                    (<documents>/<game>CE), written after the frame is drawn
//   save_wallpapers name n resolution, save_soundtrack
//                                    copy the extras from data/CE into the extras folder, then call
//                                    "on_wallpaper_saved" / "on_soundtrack_saved" with the path
//   qpx_rate, qpx_tell_friend        engine messages; ios_network_state v: v := 1
//   get_scene v name, get_scene_state v
//                                    the scene of a full name (-1 none), the transition state
//
// Sounds, music and videos (VySoundBuiltins.cpp); a sound with numbered alternatives plays one:
//   sound s [volume 1] [loop 0] [stop 0]
//                                    plays (a looping sound that plays only changes its volume);
//                                    a volume of 0.001 or less stops a loop, or an effect with stop
//                                    1; nothing while the scene is being left; sounds loaded at run
//                                    time are acquired and given back by the scene's script
//   hover_sound e [s] [volume 1]     the sound e plays while hovered (the previous one stops)
//   music [m] [volume 1] [seek 0]    the content's next music (none: silence), faded by the
//                                    content; holds the main-scene switch for the tick
//   pause_all_voice mode, pause_sounds mode
//                                    1 pauses the playing voices (the other sounds), else resumes
//   ambiental_sounds mode            0 pauses the loops that are not music, else resumes them
//   control_sound s mode             1 pauses the sound, else resumes it
//   video e [restart] [loop] [speed 1], video_seek e frame, video_play e [from] [to], video_pause e
//                                    a video element's playback (its play value and paused mark)
//
// Threads: main thread (scripts run there); goto with a content name builds that content on it.

class VyContent;
class VyScene;
class VyScriptRuntime;

void installNavigationBuiltins(VyScriptRuntime &runtime);
void installGameFlowBuiltins(VyScriptRuntime &runtime);
void installSoundBuiltins(VyScriptRuntime &runtime);

// The replay of goto_clean, run between ticks (VySceneReplay): the scene and each direct child
// read afresh with new script contexts; what other scenes held of the old ones is re-pointed at
// the new ones or cleared.
void replayScene(VyContent &content, VyScene &scene);
