// The main window's favourites tree as TList.dat fills it: each node with
// the menu items it captions (the file's format: core/favourites.h).
#pragma once

#include <QString>

// Adds the root node to real.TreeView1 and captions the load and save
// sub-menus. Returns 0 or the tree's error number (key not unique, invalid key).
int AddFavouritesNode(const QString& caption);

// Adds a node below the node keyed parentCaption and captions the menu items
// of list n (2..7). Returns 0 or the tree's error number.
int SetListMenuCaptions(const QString& caption, const QString& parentCaption, int n);
