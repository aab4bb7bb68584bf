# The windows: main window, time-sync window, and the vantrel-player executable.

add_library(timesync_core STATIC timesync/time_sync_record.cpp)
target_include_directories(timesync_core PUBLIC timesync)
target_link_libraries(timesync_core PUBLIC recording)

add_library(player_ui STATIC
  player/capture_copy.cpp
  player/jump_text.cpp
  player/picture_widget.cpp
  player/player_application.cpp
  player/pumping_delay.cpp
  player/qt_prompts.cpp
  player/selection_slider.cpp
  player/unit1.cpp
  timesync/clock_text.cpp
  timesync/unit2.cpp
  timesync/volumes.cpp
)
set_target_properties(player_ui PROPERTIES AUTOMOC ON)
target_include_directories(player_ui PUBLIC player timesync)
target_link_libraries(player_ui PUBLIC recording picture timesync_core Qt6::Widgets)

qt_add_executable(vantrel-player player/main.cpp)
qt_add_resources(vantrel-player resources PREFIX "/" FILES resources/splash.jpg resources/icon.png)
target_link_libraries(vantrel-player PRIVATE player_ui)
set_target_properties(vantrel-player PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} AUTOMOC ON)

# Draws the splash picture and the icon; run by hand, its output is committed.
qt_add_executable(make-resources tools/make_resources.cpp)
target_link_libraries(make-resources PRIVATE Qt6::Gui)
set_target_properties(make-resources PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
