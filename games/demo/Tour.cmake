# The clock's works and their puzzles (the adventure's), the credits and the strategy guide (the
# title menu's); included by this folder's CMakeLists.txt once demo_stage is set. tour_art: the
# pictures vy_makeart draws for them (outputs of the same drawing step as the rest of the art);
# tour_levels: the match-3 level files vy_makelevel writes from their texts in levels/, each into
# its scene's folder as <scene>.m3bin.
set(tour_scenes ${demo_stage}/data/adventure/data/scenes)
set(tour_works ${tour_scenes}/clockworks)
set(tour_art ${tour_works}/clockworks_bg.png ${tour_works}/done.png ${tour_works}/skip_h.png
             ${tour_works}/panel_bg.png ${tour_works}/skip.png ${tour_works}/board_6x6.png ${tour_works}/board_4x4.png
             ${tour_works}/bead_field.png
             ${tour_works}/marble_track.png ${tour_works}/cannon.png
             ${tour_works}/pin.png ${tour_works}/spring.png ${tour_works}/spring_tangled.png
             ${demo_stage}/data/main/data/scenes/guide/guide_bg.png)
foreach(station lock gems springs marbles beads)
  list(APPEND tour_art ${tour_works}/station_${station}.png ${tour_works}/station_${station}_h.png)
endforeach()
foreach(gear 1 2 3 4 5)
  list(APPEND tour_art ${tour_works}/works_gear_${gear}.png)
endforeach()
list(APPEND tour_art ${tour_works}/works_glow.png ${demo_stage}/data/main/data/scenes/credits/credits_frame.png)
foreach(kind 0 1 2 3)
  list(APPEND tour_art ${tour_works}/gem_${kind}.png ${tour_works}/marble_${kind}.png ${tour_works}/bead_${kind}.png)
endforeach()
foreach(shot lock gems marbles beads springs workshop drawer tower)
  list(APPEND tour_art ${demo_stage}/data/strategy_guide/screens/${shot}.png)
endforeach()

set(tour_levels)
foreach(scene mg_lock)
  set(level ${tour_scenes}/${scene}/${scene}.m3bin)
  add_custom_command(OUTPUT ${level}
    COMMAND vy_makelevel ${CMAKE_CURRENT_SOURCE_DIR}/levels/${scene}.txt ${level}
    DEPENDS vy_makelevel ${CMAKE_CURRENT_SOURCE_DIR}/levels/${scene}.txt
    COMMENT "Writing the demo game's match-3 level ${scene}")
  list(APPEND tour_levels ${level})
endforeach()
