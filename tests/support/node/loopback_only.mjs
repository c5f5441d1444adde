// Loaded ahead of a server: moves it to a free loopback port, and tells that port as its first line of output.
import { Server } from "node:net";

// Nobody reads the output after that line.
console.log = () => {};

const listen = Server.prototype.listen;
Server.prototype.listen = function () {
  return listen.call(this, 0, "127.0.0.1", () => process.stdout.write(`${this.address().port}\n`));
};
