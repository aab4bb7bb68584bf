-- Seeks mpv to random frames of the file it plays, each seek exact and started only once
-- the one before has shown its frame, and prints the mean seconds a seek takes.
-- Options (--script-opts=mpv_seeks-NAME=VALUE): count, frames, fps, seed.
local count = tonumber(mp.get_opt("mpv_seeks-count") or "200")
local frames = tonumber(mp.get_opt("mpv_seeks-frames") or "1")
local fps = tonumber(mp.get_opt("mpv_seeks-fps") or "25")
math.randomseed(tonumber(mp.get_opt("mpv_seeks-seed") or "1"))

local done, total, started = 0, 0, nil

local function seek_next()
  if done >= count then
    io.stdout:write(string.format("%.9f\n", total / count))
    mp.command("quit")
    return
  end
  local frame = math.random(0, frames - 1)
  started = mp.get_time()
  -- The middle of the frame's interval, so rounding never lands on its neighbour.
  mp.commandv("seek", string.format("%.6f", (frame + 0.5) / fps), "absolute+exact")
end

-- Each seek's frame is decoded and shown before playback counts as restarted; the
-- first one is the file's opening.
mp.register_event("playback-restart", function()
  if started ~= nil then
    total = total + (mp.get_time() - started)
    done = done + 1
  end
  seek_next()
end)
