// The door functions that the main menu calls (each in its own module). Each returns to the
// menu loop, which then draws the menu afresh. The sysop page (P) is the session layer's
// PAGESYSOP (session/chat.h).
#pragma once

void PICKCD();    // A: CD selection from the catalogue
void DIRMENU();   // C: directory menu of the chosen CD
void EDITTAGS();  // V: tag list editor
void FINDCD();    // S: search of the chosen CD
void USERSTAT();  // Y: statistics screen
void DOWNLOAD();  // D: download of the tagged files
