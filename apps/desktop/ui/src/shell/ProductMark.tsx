const BAR_HEIGHTS = [11, 17, 23, 17, 11];

export function ProductMark() {
  return (
    <svg
      aria-hidden
      viewBox="0 0 40 40"
      className="size-10 shrink-0 rounded-xl bg-[#0D0F14] shadow-[0_0_14px] ring-1 shadow-emerald-500/35 ring-white/10"
    >
      <clipPath id="quelvo-sidebar-dome">
        <path d="M7 34V21a13 13 0 0 1 26 0v13z" />
      </clipPath>
      <g clipPath="url(#quelvo-sidebar-dome)">
        {BAR_HEIGHTS.map((height, index) => (
          <rect
            key={index}
            x={8 + index * 5}
            y={6}
            width={4}
            height={15.5 + height / 2}
            rx={2}
            fill={index === 2 ? "#4DFFB8" : "#F2F4F8"}
          />
        ))}
      </g>
      <ellipse cx={15} cy={19} rx={1.4} ry={2.2} fill="#0D0F14" />
      <ellipse cx={25} cy={19} rx={1.4} ry={2.2} fill="#0D0F14" />
    </svg>
  );
}
