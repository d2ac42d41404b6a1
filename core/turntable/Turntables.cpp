#include "turntable/Turntables.h"

#include <algorithm>

namespace balloon {

const std::array<JogButton, 20> kJogButtons = {{
    {1000, TurntableId::kTt1, 90, +1},  {1001, TurntableId::kTt1, 90, -1},
    {1040, TurntableId::kTt1, 10, +1},  {1041, TurntableId::kTt1, 10, -1},
    {1002, TurntableId::kTt1, 5, +1},   {1003, TurntableId::kTt1, 5, -1},
    {1008, TurntableId::kTt1, 1, +1},   {1009, TurntableId::kTt1, 1, -1},
    {1010, TurntableId::kTt1, kTenthDegreeStep, +1},
    {1011, TurntableId::kTt1, kTenthDegreeStep, -1},
    {1013, TurntableId::kTt2, 90, +1},  {1014, TurntableId::kTt2, 90, -1},
    {1042, TurntableId::kTt2, 10, +1},  {1043, TurntableId::kTt2, 10, -1},
    {1015, TurntableId::kTt2, 5, +1},   {1016, TurntableId::kTt2, 5, -1},
    {1017, TurntableId::kTt2, 1, +1},   {1018, TurntableId::kTt2, 1, -1},
    {1019, TurntableId::kTt2, kTenthDegreeStep, +1},
    {1020, TurntableId::kTt2, kTenthDegreeStep, -1},
}};

namespace {

constexpr const char* kShutdownCaption = "RS232 Transmitter";

// The messages that differ between the two links, and each link's move timer.
struct LinkTexts {
  const char* closeFailed;
  const char* speedFailed;
  const char* executeFailed;
  const char* pauseFailed;
  const char* resetFailed;
  int timer;
};

constexpr LinkTexts kLinkTexts[2] = {
    {"Error Closing Port", "Motor Speed NOT Stored ERROR", "Failed to Transmitt 2",
     "Motor NOT Paused ERROR", "Motor NOT Reset ERROR", kTt1MoveTimer},
    {"Error Closing Port 1", "Motor Speed NOT Stored ERROR 1", "Failed to Transmitt 21",
     "Motor NOT Paused ERROR 1", "Motor NOT Reset ERROR 1", kTt2MoveTimer},
};

const LinkTexts& TextsOf(TurntableId id) { return kLinkTexts[static_cast<int>(id)]; }

// Listens to nothing: the events of turntables nobody shows.
TurntableEvents kNoEvents;

}  // namespace

Turntables::Turntables(TurntableServices services, const MeasurementSequenceState& sequence)
    : services_(services), sequence_(sequence),
      portNames_(kPortNameTable.begin(), kPortNameTable.end()), events_(&kNoEvents) {
  links_[0].portIndex = kTt1BuiltInPort;
  links_[1].portIndex = kTt2BuiltInPort;
  // Devices by path follow the COM names; a port set for a turntable is where it starts.
  for (const std::string& path : services.ports.DevicePaths())
    if (std::find(portNames_.begin(), portNames_.end(), path) == portNames_.end())
      portNames_.push_back(path);
  for (int t = 0; t < 2; ++t) {
    const std::string preferred = services.ports.PreferredPort(t);
    if (preferred.empty()) continue;
    auto at = std::find(portNames_.begin(), portNames_.end(), preferred);
    if (at == portNames_.end()) at = portNames_.insert(portNames_.end(), preferred);
    links_[std::size_t(t)].portIndex = int(at - portNames_.begin());
  }
}

std::string_view Turntables::PortNameOf(int index) const {
  if (index < 0 || index >= int(portNames_.size())) return {};
  return portNames_[std::size_t(index)];
}

void Turntables::Tell(const char* text) {
  // Every failed write is told; the link it failed on is shown failed first, so the panel
  // never says "Connected" behind the message.
  for (TurntableId id : {TurntableId::kTt1, TurntableId::kTt2}) {
    TurntableLink& link = LinkOf(id);
    if (link.writeFailed && !link.failureShown) {
      link.failureShown = true;
      events_->LinkFailed(id);
    }
  }
  services_.messages.Show(text, kStationCaption, MessageIcon::kInformation, MessageButtons::kOk);
}

void Turntables::SetEvents(TurntableEvents* events) { events_ = events ? events : &kNoEvents; }

bool Turntables::OnCommand(int id, const Controls& controls) {
  for (const JogButton& jog : kJogButtons) {
    if (jog.id != id) continue;
    if (!IsBusy(jog.turntable)) Move(jog.turntable, jog.step, jog.direction);
    return true;
  }
  using namespace turntable_control;
  switch (id) {
    case kConnectTt1: Connect(TurntableId::kTt1); return true;
    case kConnectTt2: Connect(TurntableId::kTt2); return true;
    case kAbortTt1: Abort(TurntableId::kTt1); return true;
    case kAbortTt2: Abort(TurntableId::kTt2); return true;
    case kTt1PortList:
      ChoosePort(TurntableId::kTt1, controls.GetListSelection(kTt1PortList));
      return true;
    case kTt2PortList:
      ChoosePort(TurntableId::kTt2, controls.GetListSelection(kTt2PortList));
      return true;
    default: return false;
  }
}

bool Turntables::OnTimer(int timerId) {
  if (timerId == kTt1MoveTimer) {
    MoveDone(TurntableId::kTt1);
  } else if (timerId == kTt2MoveTimer) {
    MoveDone(TurntableId::kTt2);
  } else {
    return false;
  }
  return true;
}

void Turntables::CloseAtShutdown() {
  for (TurntableId id : {TurntableId::kTt1, TurntableId::kTt2}) {
    TurntableLink& link = LinkOf(id);
    if (link.port) {
      // A port left open by a failed configuration is released too, without a message:
      // only a configured link counts as connected.
      const bool closed = link.port->Close();
      if (!closed && link.connected)
        services_.messages.Show(TextsOf(id).closeFailed, kShutdownCaption,
                                MessageIcon::kInformation, MessageButtons::kOk);
    }
    link.port.reset();
    link.connected = false;
  }
}

void Turntables::Connect(TurntableId id) {
  TurntableLink& link = LinkOf(id);
  const LinkTexts& p = TextsOf(id);

  if (link.port) {
    if (!link.port->Close()) {
      Tell(p.closeFailed);
      return;
    }
    link.port.reset();
    link.connected = false;
  }

  const std::string_view name = PortNameOf(link.portIndex);
  link.port = services_.ports.Open(name);
  if (!link.port) {
    Tell("Error Opening Com Port");
    return;
  }
  const std::string modeText = TurntableModeText(name);
  const std::optional<LineSettings> settings = ParseModeText(modeText);
  if (!settings) {
    Tell("Error Building DCB");
    return;
  }
  switch (link.port->Configure(modeText)) {
    case SerialConfigureResult::kOk: break;
    case SerialConfigureResult::kBadMode: Tell("Error Building DCB"); return;
    case SerialConfigureResult::kRejected: Tell("Error Setting Com State"); return;
  }

  link.connected = true;
  link.writeFailed = false;
  link.failureShown = false;
  events_->LinkConnected(id, name);
  link.lineSettings = *settings;

  // Left connected even when the motor's initialisation fails: connecting again repeats it.
  if (!Send(link, MotorCommand::kSpeed) || !Send(link, MotorCommand::kASetting)) {
    Tell(p.speedFailed);
    return;
  }
  services_.clock.Wait(10);
  if (!Send(link, MotorCommand::kExecute)) {
    Tell(p.executeFailed);
    return;
  }
  services_.clock.Wait(100);
  if (!Send(link, MotorCommand::kPause)) Tell(p.pauseFailed);
  services_.clock.Wait(100);
  if (!Send(link, MotorCommand::kReset)) Tell(p.resetFailed);
  link.commandBuffer.fill(0);
}

void Turntables::ChoosePort(TurntableId id, int index) {
  const std::string_view name = PortNameOf(index);
  if (name.empty()) return;
  LinkOf(id).portIndex = index;
  events_->PortChosen(id, name);
}

bool Turntables::Move(TurntableId id, int step, int direction) {
  if (!IsMoveStep(step) || (direction != 1 && direction != -1)) return false;
  TurntableLink& link = LinkOf(id);
  if (!link.connected) {
    Tell("Please Connect RS232 Link");
    return false;
  }
  if (!Send(link, MotorCommand::kEnable)) {
    Tell("Motor NOT Enabled ERROR");
    return false;
  }
  services_.clock.Wait(10);
  if (!SendPosition(link, StepsForMove(step), direction)) {
    Tell("Failed to Transmitt 1");
    return false;
  }
  services_.clock.Wait(10);
  if (!Send(link, MotorCommand::kExecute)) {
    Tell("Failed to Transmitt 2");
    return false;
  }
  // Counted only once the motor has the whole move, so the angle read-out never includes
  // a move that was not sent. The 0.1° moves are fine adjustments and not counted.
  if (step != kTenthDegreeStep) link.jogAngle += step * direction;
  // The station's own account of the angle counts every move, the fine ones too. TT2's
  // motor turns V down for a - move, as the sequence steps from +90 to -90.
  link.trackedTenths += (step == kTenthDegreeStep ? 1 : step * 10) * direction;
  link.moving = true;

  if (!sequence_.running) events_->Rotating(id);

  // The fast sequence waits for the motor's own steps, never less, then the settle.
  const bool byTravel = sequence_.running && travelSettleMs_.has_value();
  const int travelMs = byTravel ? MotorTravelMs(step) + std::max(0, *travelSettleMs_) : 0;
  int timeMs = 0;
  if (id == TurntableId::kTt1) {
    timeMs = byTravel ? travelMs : Tt1MoveTimeMs(step);
  } else {
    Tt2MoveTiming t = Tt2MoveTimeMs(step);
    if (byTravel) t.timeMs = travelMs;
    timeMs = t.timeMs;
    events_->Tt2MoveTimed(t);
  }
  services_.timers.Start(TextsOf(id).timer, timeMs);
  link.busy = true;
  return true;
}

void Turntables::MoveDone(TurntableId id) {
  TurntableLink& link = LinkOf(id);
  const LinkTexts& p = TextsOf(id);
  services_.timers.Stop(p.timer);
  link.moving = false;
  if (!Send(link, MotorCommand::kReset)) Tell("Failed to Transmitt 3");
  services_.clock.Wait(100);

  const bool running = sequence_.running != 0;
  const int angle = !running ? link.jogAngle
                    : id == TurntableId::kTt1 ? sequence_.horizontal
                                              : sequence_.vertical;
  events_->AngleChanged(id, angle, running);

  if (!running) {
    link.busy = false;
    if (onMoveDone) onMoveDone(id);
  } else if (onMoveDoneWhileRunning) {
    onMoveDoneWhileRunning(id);
  }
}

void Turntables::Abort(TurntableId id) {
  services_.timers.Stop(TextsOf(id).timer);
  const bool cutShort = LinkOf(id).moving;
  const bool reached = StopMotor(id);
  // An abort whose commands never reached the motor stopped nothing.
  events_->Aborted(id, reached, cutShort);
  LinkOf(id).busy = false;
}

bool Turntables::StopMotor(TurntableId id) {
  TurntableLink& link = LinkOf(id);
  // A move stopped before its time is somewhere between its start and its end.
  if (link.moving) link.angleKnown = false;
  link.moving = false;
  const bool reset = Send(link, MotorCommand::kReset);
  if (!reset) Tell("Failed to Transmitt 3");
  services_.clock.Wait(100);
  const bool paused = Send(link, MotorCommand::kPause);
  if (!paused) Tell("Motor NOT Paused ERROR");
  return reset && paused;
}

int Turntables::TrackedTenths(TurntableId id) const {
  const int start = id == TurntableId::kTt2 ? 900 : 0;
  return start + LinkOf(id).trackedTenths;
}

void Turntables::SetTrackedTenths(TurntableId id, int tenths) {
  TurntableLink& link = LinkOf(id);
  link.trackedTenths = tenths - (id == TurntableId::kTt2 ? 900 : 0);
  link.angleKnown = true;
}

}  // namespace balloon
