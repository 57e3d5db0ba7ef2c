// web_page.h - what the show's web page and the program in it tell each
// other (the browser's build only; the page is tools/web/page.js).
//
//     webpage_stop_frames();    // the picture stays as last drawn
//     webpage_report_end();     // the page fades to black, offers to play again
//     ...on the page's "play again": webpage_resume_frames();
#pragma once

// Stops asking the browser for frames; the canvas keeps the last one.
void webpage_stop_frames();
// Asks for frames again, after webpage_stop_frames.
void webpage_resume_frames();
// Tells the page that the show has ended (the music's end or Esc).
void webpage_report_end();
// Tells the page the row of the frame being drawn (Module.onShowFrame, when
// a test has set it: it reads the music's clock at the same moment).
void webpage_report_frame(double row);
