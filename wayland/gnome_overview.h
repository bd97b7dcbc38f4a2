// GNOME Shell's overview, which it opens at login and which holds the keyboard: a saver shown
// then would be a thumbnail inside it. Closed before the saver shows.
#pragma once

struct sd_bus;

// Sets org.gnome.Shell's OverviewActive to false where the shell runs on this bus; nothing
// elsewhere (and nothing is started).
void CloseGnomeOverview(sd_bus* bus);
