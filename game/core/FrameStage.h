// The stages of a frame, in the order they run. Each component type takes one stage by name in its
// reflection (`t.Stage(FrameStage::Mowing)`); types that take none play in Steering. Within each phase
// of the frame (the starts, the physics steps, the updates, the after-updates) the hooks run stage by
// stage, and in scene order within a stage. The engine's particles run after all of these, so they
// move with what every stage set this frame.
//
// One frame of play: the rig turns the pointer into a direction (Input) or the bot plays (Bot); the
// character moves (Steering); the mower cuts under the moved cutter (Mowing) and lone blades fall
// (Scraps). After the updates the level manager counts the grass left and completes the field (its
// after-update, first in Run); the HUD bar and the saws' size follow the count (Presentation), and
// the grass state goes to the screen (Passes). So a cut, the count, the saws and the bar move in the
// same frame.
#pragma once

namespace mf {

enum class FrameStage : int {
    Run = -1000,        // the level manager: starts before everything (the others read what it set up)
    Input = -900,       // the camera rig: the pointer and the keys steer the character
    Bot = -500,         // the autoplay bot, in the player's place
    Setup = -100,       // set-ups that the field's other components read when they start
    Steering = 0,       // the character turns and moves, and everything not placed elsewhere
    Mowing = 10,        // the mower cuts the blades under the cutter
    Scraps = 20,        // blades left standing alone out of sight fall
    Presentation = 50,  // the HUD bar and the saws' size follow the grass left (after the updates), the
                        // character's animation blend its speed
    Passes = 100,       // the blades' state goes to the textures and meshes the screen shows
};

}  // namespace mf
