// The door functions that the main menu calls. Each returns to the menu loop, which then
// draws the menu afresh. Until its module exists, a function's stub in door/hooks.cpp
// returns at once; the module that brings the function removes that stub.
#pragma once

void PICKCD();     // A: CD selection from the catalogue
void DIRMENU();    // C: directory menu of the chosen CD
void EDITTAGS();   // V: tag list editor
void FINDCD();     // S: search of the chosen CD
void USERSTAT();   // Y: statistics screen
void DOWNLOAD();   // D: download of the tagged files
void MENUPAGE();   // P when the sysop may be paged: the sysop page
