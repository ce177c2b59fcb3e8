// The play list as the tool windows see it: the main window's List1, one
// full path or address per entry (its display twin List3 and PlayListArray
// follow through RebuildPlayListArray, playroad.h), and the file list beside
// it that shows the folder's files.
#pragma once

namespace platform {
class VbListBox;
}

namespace core {

class PlayList {
public:
    virtual ~PlayList() = default;
    // The list box List1; nullptr while there is no main window.
    virtual platform::VbListBox* entries() = 0;
    // A file was renamed or deleted on disk: the file list reads its folder again.
    virtual void filesChanged() = 0;
};

// The main window's play list; one without entries until it is handed in.
PlayList& PlayListView();
void SetPlayList(PlayList* list);

} // namespace core
